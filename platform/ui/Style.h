#pragma once
// Visual styles kept as Qt style sheets in the program's resources.
#include <QString>

namespace plat {

// Applies the style sheet of that name (":/resources/" + the name in lower case without blanks + ".qss").
// When it cannot be found and showError is true, the style-not-found message is shown once; the default look
// stays. True when applied.
bool TrySetStyle(const QString& name, bool showError);

} // namespace plat
