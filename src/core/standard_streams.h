// The standard descriptors 0, 1 and 2 as a program may find them: a shell
// or service manager can start it with any of them closed. The next file
// it opens would then take that number, and the screen text or the error
// report would be written into a table. Opening each closed one on
// /dev/null first, as daemons and shells do, keeps them apart.
#ifndef AFFILNET_CORE_STANDARD_STREAMS_H_
#define AFFILNET_CORE_STANDARD_STREAMS_H_

namespace core {

// Opens every closed descriptor of 0, 1 and 2 on /dev/null (0 for
// reading, 1 and 2 for writing). Call first in main, before any file is
// opened. Returns false when one could not be opened; the program should
// then end with status 1 without opening a file.
bool OpenClosedStandardStreams();

}  // namespace core

#endif  // AFFILNET_CORE_STANDARD_STREAMS_H_
