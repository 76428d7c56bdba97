#pragma once
// Told of the targets the browser reports created or changed while target discovery is on,
// so that a wait for a target wakes the moment it appears.
#include "platform/json/Json.h"

class TargetWatch {
  public:
    virtual ~TargetWatch() = default;
    // info: the event's "targetInfo" object (a null value when it has none).
    virtual void TargetChanged(const plat::json::Value& info) = 0;
};
