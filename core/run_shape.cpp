#include "core/run_shape.h"

#include "core/block_read_ahead.h"
#include "core/inflate_stage.h"
#include "core/payload_inflater.h"
#include "core/second_thread.h"

Status InflateWithChosenStages(ExtractionPipeline* pipeline) {
    if (UsableProcessorCount() <= 1) return InflatePayload(pipeline);
    BlockReadAhead* readAhead = StartBlockReadAhead(pipeline);
    if (readAhead == nullptr) return InflatePayload(pipeline);
    InflateStage* inflateStage = StartInflateStage(pipeline, InflatePayload);
    const Status ending =
        inflateStage != nullptr ? FinishInflateStage(inflateStage) : InflatePayload(pipeline);
    StopBlockReadAhead(pipeline, readAhead);
    return ending;
}
