#pragma once

// The one place that chooses which stages a run has, and the one file that knows them all. A new
// stage is started and stopped here, and nowhere else changes.

#include "base/status_codes.h"
#include "core/extraction_pipeline.h"

// Inflates the payload (InflatePayload) through the stages this machine can have, each over the
// one before: on one processor none (the threads would only take turns); else the read-ahead,
// and above it the inflate stage. A stage that cannot have its thread or its buffers is left out:
// without the read-ahead the run is inline, without the inflate stage it inflates on this thread
// over the read-ahead. The blocks, the bytes written and every event are the same in every shape.
// Returns how the stream ended (InflatePayload), the seam left as it was found.
Status InflateWithChosenStages(ExtractionPipeline* pipeline);
