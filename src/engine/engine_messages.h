#pragma once

#include <string>
#include <string_view>

#include "engine/protocol.h"
#include "produce/sources.h"

namespace qm::engine {

// What a request answers when its engine is lost or it is called off.

// The pipeline's own words for a production that was stopped.
inline constexpr std::string_view kCancelledMessage = produce::kCancelledMessage;
inline constexpr std::string_view kPoolClosedMessage =
    "The PDF engine was shut down before it answered.";

// "{file}, page {n}: the PDF engine stopped responding, so this file cannot be processed."
std::string stopped_responding(const WorkPlace& place);

// "{file}, page {n}: the PDF engine stopped unexpectedly ({cause})"
std::string stopped_unexpectedly(const WorkPlace& place, std::string_view cause);

// "Could not load the PDF engine: {reason}", as start-up reports it.
std::string could_not_load(std::string_view reason);

// Why an engine that the pool could not rely on any more was dropped.
inline constexpr std::string_view kDamagedMessageCause = "it sent a damaged message";

}  // namespace qm::engine
