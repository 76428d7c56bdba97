#pragma once
// DevTools message ids. Four counters keep their own first ids (101, 1001, 2001, 3001),
// but no counter ever hands out an id that another counter has already reached, nor
// one of the fixed ids, so a reply always matches exactly one request.

constexpr int kIdGetVersion = 1;        // Browser.getVersion at start-up
constexpr int kIdAddBinding = 202;      // Runtime.addBinding of the bridge
constexpr int kIdBrowserClose = 999001; // Browser.close

int NextCDPId();     // from 101; any thread
int NextMsgId1000(); // from 1001: targets, attach, start-up page commands, captures
int NextMsgId2000(); // from 2001: closing the page target
int NextMsgId3000(); // from 3001: synchronous evaluation, page input

// Restores the counters' starting state (tests only).
void ResetMessageIdsForTests();
