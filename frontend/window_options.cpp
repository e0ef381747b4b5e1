// The start-up settings of the front end, zero until start-up fills them.
#include "frontend/window_options.h"

WindowOptions window_options;
