/*
 * Builds the error by handing its console message to std::runtime_error.
 */
#include "MeshwendError.h"

MeshwendError::MeshwendError(const std::string& message) : std::runtime_error(message) {}
