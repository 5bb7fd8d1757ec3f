// runner/engine_global_rows.h: the routines of the engine-global rows owned above the core.
#pragma once

// Gives every row owned above the core its routines, then makes every table again, all rows in the
// table's order, and has their exit routines run at process exit. The entry function calls it first.
void Runner_BindEngineGlobals();
