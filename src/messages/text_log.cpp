#include "messages/text_log.h"

namespace tekro {

// Until the logging client exists, every line is dropped.
void log_at_site(int, const char*, int, LogTextProducer) {}

}  // namespace tekro
