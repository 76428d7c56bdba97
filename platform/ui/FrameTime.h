#pragma once
// How long one frame of a widget's screen lasts.
class QWidget;

namespace plat {

// The frame of the widget's screen in milliseconds, rounded up; 16 when the screen does not
// tell its refresh rate.
int FrameMs(const QWidget* widget);

} // namespace plat
