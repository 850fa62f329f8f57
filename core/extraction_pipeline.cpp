#include "core/extraction_pipeline.h"

Status SendStatusEvent(ExtractionPipeline* pipeline, const StatusEvent& event) {
    if (pipeline->handler == nullptr) return StatusOk;
    return pipeline->handler(&event, pipeline->handlerContext);
}

void FailPipeline(ExtractionPipeline* pipeline, Status code, const char* subject,
                  bool nameUnended) {
    if (pipeline->status != StatusOk) return;
    pipeline->status = code;
    StatusEvent event{};
    event.kind = EventError;
    event.error.subject = subject;
    event.error.code = code;
    event.error.recordOffset = pipeline->recordStart;
    event.error.nameUnended = nameUnended ? 1 : 0;
    SendStatusEvent(pipeline, event);  // the answer to an error changes nothing
}
