// Memory registers, constants and user functions: the second-key operations of STO, RCL, EXCH, CON and FUN.
#pragma once

void store_recall();
void exchange_register();
void recall_constant();
void run_function();
