// Steps that many walks share.
#include "e2e_walks/walk_app.h"

namespace vantorel::walks {
namespace {

const WalkStepRegistration steps{
    {"sign-in",
     [](WalkDriver& d) {
         app::signIn(d, QStringLiteral("dispatch"), app::demoPassword(QStringLiteral("dispatch")));
         app::openLiveMap(d);
     }},
};

} // namespace
} // namespace vantorel::walks
