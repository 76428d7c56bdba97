#pragma once
// The page's network requests, kept by request id and shown in the grid.
#include "platform/json/Json.h"

class TForm1;

void HandleNetworkRequestWillBeSent(TForm1* form, const plat::json::Value& message);
void HandleNetworkResponseReceived(TForm1* form, const plat::json::Value& message);
void HandleNetworkLoadingFinished(TForm1* form, const plat::json::Value& message);
void HandleNetworkLoadingFailed(TForm1* form, const plat::json::Value& message);
