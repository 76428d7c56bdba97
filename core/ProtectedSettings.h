#pragma once
// Protected settings: values sealed for the user by morvexa-protect.
#include <QString>

constexpr const char* kDefaultEntropy = "PinLeaf_71539860_4";
constexpr const char* kProtectAppName = "morvexa";

// Decrypts a protected setting (Base64 of a sealed UTF-16LE secret) into target; the
// target keeps its value and false is returned when it cannot be decrypted. Never
// throws and logs nothing.
bool DecryptSetting(const QString& protectedText, QString& target, const QString& entropy);
