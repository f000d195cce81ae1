// Clang's thread-safety annotations, checked by a Clang build with
// -Wthread-safety; empty for other compilers. A member marked
// GUARDED_BY(m) is read and written only with m held; a function marked
// REQUIRES(m) is called only with m held. Use them with core::Mutex
// (mutex.h), whose locking the analysis can follow.
#ifndef AFFILNET_CORE_THREAD_ANNOTATIONS_H_
#define AFFILNET_CORE_THREAD_ANNOTATIONS_H_

#if defined(__clang__)
#define AFFILNET_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define AFFILNET_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) AFFILNET_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY AFFILNET_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) AFFILNET_THREAD_ATTRIBUTE(guarded_by(x))
#define PT_GUARDED_BY(x) AFFILNET_THREAD_ATTRIBUTE(pt_guarded_by(x))
#define REQUIRES(...) \
  AFFILNET_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) AFFILNET_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) AFFILNET_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) AFFILNET_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define NO_THREAD_SAFETY_ANALYSIS \
  AFFILNET_THREAD_ATTRIBUTE(no_thread_safety_analysis)

#endif  // AFFILNET_CORE_THREAD_ANNOTATIONS_H_
