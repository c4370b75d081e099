#pragma once
// The editor's one-line text inputs: a search field over a list and the text and number
// fields of the name dialogs.
#include <QLineEdit>
#include <functional>

namespace morv::ui {

// A rounded search field with a placeholder and a clear button; it reports every change.
class SearchField : public QLineEdit {
  public:
    explicit SearchField(QWidget* parent = nullptr);
    void setChangeHandler(std::function<void(const QString&)> handler) { m_changed = std::move(handler); }

  private:
    std::function<void(const QString&)> m_changed;
};

// A text field with a rounded border and a clear button, its "Helvetica" font shrinking down
// to 8 points so that long text still fits; Return ends editing ("Done"). A number field
// takes digits only and writes in black.
class TextField : public QLineEdit {
  public:
    static constexpr double kMinimumFontSize = 8.0;

    TextField(double fontSize, bool numeric, QWidget* parent = nullptr);
    double currentFontSize() const { return m_current; }
    void setDoneHandler(std::function<void()> handler) { m_done = std::move(handler); }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void fitText();
    double m_size;
    double m_current;
    std::function<void()> m_done;
};

}  // namespace morv::ui
