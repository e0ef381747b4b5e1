// Registers, constants and user functions (to be written).
#include "registers.h"

void store_recall() {}
void exchange_register() {}
void recall_constant() {}
void run_function() {}
