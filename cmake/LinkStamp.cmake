# Writes OUT: a source that gives modErr the time it was written, local time, as the
# program's build date. Run by kolvane_link_stamp just before the executable is linked.
string(TIMESTAMP now "%Y-%m-%d %H:%M:%S")
file(WRITE ${OUT} "// Written at build time by cmake/LinkStamp.cmake.
#include \"app/modErr.h\"

namespace {
const bool stamped = (modErr::setBuildDateTime(QStringLiteral(\"${now}\")), true);
} // namespace
")
