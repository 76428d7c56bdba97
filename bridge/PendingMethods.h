#pragma once
// Bridge methods whose work lives in subsystems that are not part of the program yet.
// Each throws plat::Exception saying so, which the dispatcher answers with false and
// the message; the owners of those subsystems replace these bodies.
#include <QString>

// Runs a name=value command text.
void ExecuteNative(const QString& commandText);

// The compliance review of the review button: marks the script step as waiting and
// runs the review to its end.
void StartFendrelReview();
