#pragma once
// GroupedList: a list of rows in sections, as the settings, browsers and other table dialogs
// show them, built from real Qt widgets.
//
// A source answers how many sections and rows there are and what each row shows: its text,
// a detail text at the right, and one accessory (a check mark, a disclosure arrow, a switch
// or a slider). The list reports taps on rows, switch changes, slider releases and delete
// actions back to the source. In editing mode, rows the source marks deletable show a
// "Delete" button (in place of swiping a row away). reload() asks the source again; it may
// be called from inside any of the source's handlers.
//
// Only the rows on screen, and a few around them, are built (as the list scrolls): a list of
// thousands of rows costs what the rows that show cost. Asking for a row that is not built
// builds it then.
#include <QColor>
#include <QScrollArea>
#include <QString>
#include <vector>

class QAbstractButton;
class QSlider;

namespace morv::ui {

struct ListCell {
    enum class Accessory { None, Checkmark, Disclosure, Switch, Slider };

    QString text;
    QString fontName = QStringLiteral("Helvetica");
    double fontSize = 14;
    QColor textColour = Qt::black;
    // Drawn as the list's selected row.
    bool highlighted = false;
    // Shown at the right of the row, before the accessory.
    QString detail;
    QColor detailColour = Qt::red;
    double detailFontSize = 12;
    Accessory accessory = Accessory::None;
    // Switch and slider rows: the tag they report with, and their state.
    int tag = 0;
    bool switchOn = false;
    double sliderMinimum = 0, sliderMaximum = 1, sliderValue = 0;
    bool selectable = true;
    bool deletable = false;
    // A second, smaller line under the text, in the text's font and a grey.
    QString subtitle;
    double subtitleFontSize = 10;
};

class GroupedListSource {
  public:
    virtual ~GroupedListSource() = default;
    virtual int sectionCount() = 0;
    virtual int rowCount(int section) = 0;
    virtual ListCell cell(int section, int row) = 0;
    virtual QString sectionHeader(int /*section*/) { return {}; }
    virtual void rowSelected(int /*section*/, int /*row*/) {}
    virtual void switchChanged(int /*tag*/, bool /*on*/) {}
    // The finger (or mouse) let go of a slider, wherever it was by then.
    virtual void sliderReleased(int /*tag*/, double /*value*/) {}
    virtual void deleteRow(int /*section*/, int /*row*/) {}
};

// The switch of a switch row: a checkable button drawn as a sliding pill.
class ListSwitch;

class GroupedList : public QScrollArea {
  public:
    static constexpr int kRowHeight = 44;
    static constexpr int kSectionGap = 18;
    static constexpr int kSliderSteps = 1000;

    explicit GroupedList(GroupedListSource& source, QWidget* parent = nullptr);

    void reload();
    int reloads() const { return m_reloads; }
    bool isEditing() const { return m_editing; }
    void setEditing(bool editing);

    // Lights or darkens one row as reload() would, without building the rows anew: a tap in a
    // long list then costs two rows, not all of them.
    void setRowHighlighted(int section, int row, bool highlighted);
    // The row's widget, built now if it was not (nullptr when the list has no such row), its
    // switch and its slider.
    QWidget* rowWidget(int section, int row) const;
    QAbstractButton* switchAt(int section, int row) const;
    QSlider* sliderAt(int section, int row) const;
    // What a tap on the row does.
    void tapRow(int section, int row);

  private:
    class Row;
    class Content;
    struct Section {
        QWidget* header = nullptr;  // nullptr: a gap instead
        int firstRow = 0;           // into m_rows
        int rows = 0;
        int rowsTop = 0;
    };
    // The row's widget, built now when it was not (nullptr when the list has no such row).
    Row* rowAt(int section, int row);
    // Places the headers and the built rows at the content's width.
    void placeContent();
    // Builds the rows in and near the view and lets go of the others.
    void fillVisible();

    GroupedListSource& m_source;
    Content* m_content = nullptr;
    std::vector<Section> m_sections;
    std::vector<Row*> m_rows;  // one per row of every section, nullptr until built
    int m_height = 0;          // of every row, header and gap
    int m_minimumWidth = 0;    // of the widest header or row built since the reload
    int m_reloads = 0;
    bool m_editing = false;
};

}  // namespace morv::ui
