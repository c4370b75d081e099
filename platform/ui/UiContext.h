#pragma once
// UiContext: what one editor window knows about the device it shows on.
//
// Every window owns one. Several windows (several plugin instances in one host process)
// each keep their own, so nothing a window sets leaks into another. Code that runs for a
// window (painting, touches, delayed calls, building its views) runs inside a Scope of the
// window's context; UiContext::current() answers that context, or a process-wide default
// when no window is active.
#include <QSizeF>

namespace morv::ui {

// The user-interface idiom of the device. A desktop window counts as a pad; tests can ask
// for a phone to see the phone layout.
enum class Idiom { Phone = 0, Pad = 1 };

class UiContext {
  public:
    UiContext() = default;
    virtual ~UiContext();
    UiContext(const UiContext&) = delete;
    UiContext& operator=(const UiContext&) = delete;

    Idiom idiom() const { return m_idiom; }
    void setIdiom(Idiom idiom) { m_idiom = idiom; }
    bool isPhone() const { return m_idiom == Idiom::Phone; }

    // The bounds of the main screen in points (image variants for tall phone screens use it).
    QSizeF screenSize() const { return m_screenSize; }
    void setScreenSize(QSizeF size) { m_screenSize = size; }

    // Device pixels per point of the window. Pictures drawn by our own code are made at this
    // ratio so that on a HiDPI screen they are as sharp as the text beside them. Until the
    // window says, the application's ratio (1 without a window system).
    double devicePixelRatio() const;
    void setDevicePixelRatio(double ratio) { m_devicePixelRatio = ratio; }

    static UiContext& current();

    // Makes `context` the current one on this thread until the scope ends; scopes nest.
    class Scope {
      public:
        explicit Scope(UiContext& context);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        UiContext* m_previous;
    };

  private:
    Idiom m_idiom = Idiom::Pad;
    QSizeF m_screenSize{1024, 768};
    double m_devicePixelRatio = 0;  // 0: the application's
};

}  // namespace morv::ui
