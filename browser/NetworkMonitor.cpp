#include "browser/NetworkMonitor.h"

// The request table and grid rows follow in the network monitor's own change; until
// then the events are accepted and nothing is recorded.
void HandleNetworkRequestWillBeSent(TForm1*, const plat::json::Value&) {}
void HandleNetworkResponseReceived(TForm1*, const plat::json::Value&) {}
void HandleNetworkLoadingFinished(TForm1*, const plat::json::Value&) {}
void HandleNetworkLoadingFailed(TForm1*, const plat::json::Value&) {}
