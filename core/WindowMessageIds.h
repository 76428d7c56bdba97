#pragma once
// Numbers of the window messages the program posts to its main window.

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_USER = 0x0400;
constexpr unsigned WM_APP = 0x8000;

constexpr unsigned WM_CDPMSG = WM_USER + 100;       // 1124: one DevTools message
constexpr unsigned WM_APP_STEP_DONE = WM_APP + 100; // 32868: a page script finished its step
constexpr unsigned WM_APP_INITCDP = WM_APP + 200;   // 32968: start the browser session
constexpr unsigned WM_APP_ADVANCE = WM_APP + 201;   // 32969: the script runner may go on
