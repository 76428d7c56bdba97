#pragma once
// What follows every load of the controlled page.
class TForm1;

void OnLoadEventFired(TForm1* form);

// Routes one DevTools message by its own members (the window procedure's work).
class QString;
void RouteCDPMessage(TForm1* form, const QString& text);
