#pragma once
// The statics of the account screens back to how a run starts: the view the next support screen
// instance takes. Each class keeps its own beside their definitions; this resets them all.

void resetAccountStatics();
