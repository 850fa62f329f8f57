#include "core/run_shape.h"

#include "core/block_read_ahead.h"
#include "core/inflate_stage.h"
#include "core/payload_inflater.h"
#include "core/second_thread.h"

Status InflateWithChosenStages(ExtractionPipeline* pipeline) {
    BlockReadAhead* readAhead =
        UsableProcessorCount() > 1 ? StartBlockReadAhead(pipeline) : nullptr;
    InflateStage* inflateStage =
        readAhead != nullptr ? StartInflateStage(pipeline, InflatePayload) : nullptr;
    const Status ending =
        inflateStage != nullptr ? FinishInflateStage(inflateStage) : InflatePayload(pipeline);
    StopBlockReadAhead(pipeline, readAhead);
    return ending;
}
