/*
 * Builds four rows from the audio engine and its link session each time the list asks for a cell,
 * keeping no copy of their state. A switch carries a tag, which switchChanged() turns into a call
 * on the host before it reloads the list.
 */
#include "app/ui/TempoSyncPane.h"

#include <QVBoxLayout>

#include "app/AppHost.h"

using morv::ui::ListCell;

TempoSyncPane::TempoSyncPane(AppHost& host) : m_host(host) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_list = new morv::ui::GroupedList(*this, this);
    layout->addWidget(m_list, 1);
    setTitle(QStringLiteral("Ableton Link"));
    setPreferredContentSize(QSize(320, 240));
}

// The session, tempo and peers may have changed while the page was out of sight, so the rows are
// read again.
void TempoSyncPane::pageWillAppear() { m_list->reload(); }

ListCell TempoSyncPane::cell(int, int row) {
    morv::LinkSession& link = m_host.audioEngine().link();
    ListCell c;
    c.fontName = QStringLiteral("Helvetica");
    c.fontSize = 15;
    switch (row) {
        case 0:
            c.text = QStringLiteral("Ableton Link");
            c.accessory = ListCell::Accessory::Switch;
            c.tag = kEnabledTag;
            c.switchOn = link.isEnabled();
            break;
        case 1:
            c.text = QStringLiteral("Start/Stop Sync");
            c.accessory = ListCell::Accessory::Switch;
            c.tag = kStartStopTag;
            c.switchOn = link.isStartStopSyncEnabled();
            break;
        case 2:
            c.text = QStringLiteral("Tempo");
            c.detail = QStringLiteral("%1 BPM").arg(m_host.audioEngine().bpm(), 0, 'f', 1);
            c.selectable = false;
            break;
        // With rowCount() at 4, this is row 3.
        default:
            c.text = QStringLiteral("Peers");
            c.detail = QString::number(link.numPeers());
            c.selectable = false;
            break;
    }
    return c;
}

void TempoSyncPane::switchChanged(int tag, bool on) {
    if (tag == kEnabledTag)
        m_host.setLinkEnabled(on);
    else if (tag == kStartStopTag)
        m_host.setLinkStartStopSyncEnabled(on);
    // Reloading after the host call makes the switches show what the session reports, not merely
    // what was tapped.
    m_list->reload();
}
