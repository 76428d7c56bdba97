#pragma once
// One step of a command script.
#include <QString>
#include <vector>

enum CommandKind : int {
    ckUrl = 0,     // open the text as a URL and wait for the page load
    ckSleep = 1,   // wait value milliseconds
    ckInclude = 2, // run the include folder's script file named by the text
    ckCallJS = 5,  // evaluate the text as one JavaScript expression
};

struct Command {
    CommandKind kind = ckCallJS;
    QString text;
    int value = 0;
};

using CommandList = std::vector<Command>;
