#pragma once
// A timer with the classic component semantics: it fires every Interval milliseconds
// while Enabled; setting the interval or the enabled flag to the value it already has
// restarts nothing; changing either restarts the countdown; an interval of 0 never fires.
#include <QObject>
#include <QTimer>
#include <functional>

namespace plat {

class Timer : public QObject {
  public:
    explicit Timer(QObject* parent = nullptr, int interval = 1000, bool enabled = true);

    int interval() const { return interval_; }
    bool enabled() const { return enabled_; }
    void setInterval(int ms);
    void setEnabled(bool on);
    // Whether the countdown is really running (enabled with a positive interval).
    bool active() const { return timer_.isActive(); }

    std::function<void()> onTimer;

  private:
    void update();
    QTimer timer_;
    int interval_;
    bool enabled_;
};

} // namespace plat
