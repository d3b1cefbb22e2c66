#!/bin/sh
# Runs a test as root of a user namespace of its own, in a mount namespace of its own (unshare -rm,
# mounts private), where the machine allows it, else as it stands. Inside, the test can mount a
# small tmpfs or bind a file or folder read-only (even root cannot write through such a mount)
# without touching the machine's mounts; they go with the namespace. OSTREL_PRIVATE_MOUNTS says
# that it runs so (tests/support/privatemounts.h).
if [ -z "${OSTREL_PRIVATE_MOUNTS:-}" ] && unshare -rm --propagation private true 2>/dev/null; then
  OSTREL_PRIVATE_MOUNTS=1 exec unshare -rm --propagation private "$@"
fi
exec "$@"
