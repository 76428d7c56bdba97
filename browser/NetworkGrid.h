#pragma once
// The network-request grid of the main window.
class TForm1;

void SetupNetworkGrid(TForm1* form);
void ResetNetworkGrid(TForm1* form);
