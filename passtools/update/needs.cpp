#include "needs.h"

namespace update {

bool falls_back(const dos::Status&) { return true; }

}  // namespace update
