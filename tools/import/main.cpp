// glintorb-import: any model file to a PLG file the viewer shows well.
//
//   glintorb-import IN OUT.plg [options]
#include "tools/import/command.h"

int main(int argc, char** argv) { return import_command(argc, argv); }
