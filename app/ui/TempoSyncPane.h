#pragma once
// TempoSyncPane: the settings page of network tempo sync (Ableton Link): switches for the
// session and for sharing start and stop, and the session's tempo and peers.
#include "platform/ui/GroupedList.h"
#include "platform/ui/NavigationStack.h"

class AppHost;

class TempoSyncPane : public morv::ui::NavigationPage, public morv::ui::GroupedListSource {
  public:
    static constexpr int kEnabledTag = 1;
    static constexpr int kStartStopTag = 2;

    explicit TempoSyncPane(AppHost& host);
    morv::ui::GroupedList* list() const { return m_list; }

    int sectionCount() override { return 1; }
    int rowCount(int) override { return 4; }
    morv::ui::ListCell cell(int section, int row) override;
    void switchChanged(int tag, bool on) override;
    void pageWillAppear() override;

  private:
    AppHost& m_host;
    morv::ui::GroupedList* m_list;
};
