// The entry of the program: sets up the terminal, the file system of the
// current directory and the error report, runs MAIN and returns the exit
// status (0 after a normal run, 1 after "Quit").
#ifndef AFFILNET_APP_RUN_H_
#define AFFILNET_APP_RUN_H_

namespace app {

int Run();

}  // namespace app

#endif  // AFFILNET_APP_RUN_H_
