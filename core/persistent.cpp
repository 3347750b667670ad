/*
 * Implements the default copy protocol. Assign forwards to the source's AssignTo, and the base
 * AssignTo always refuses.
 */
#include "core/persistent.h"

#include "core/exceptions.h"
#include "core/text.h"

namespace pogoda {

void TPersistent::Assign(const TPersistent* source) {
    if (source != nullptr) {
        source->AssignTo(this);
    } else {
        // A null source is reported with the class name "nil".
        throw EConvertError(Format(messages::kAssignError, "nil", ClassName()));
    }
}

void TPersistent::AssignTo(TPersistent* dest) const {
    throw EConvertError(Format(messages::kAssignError, ClassName(), dest->ClassName()));
}

}  // namespace pogoda
