// affilnet: turns a Web of Science export (data.txt) into tables and the
// institutional collaboration networks mtrx.net and fmtrx.net.
#include "app/run.h"

int main() { return app::Run(); }
