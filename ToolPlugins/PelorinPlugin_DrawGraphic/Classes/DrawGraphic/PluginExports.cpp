// The module's only exported functions: the host obtains the module record from GetPlugin and
// hands it back to DeletePlugin. Everything else in the module is hidden. Instances made through
// the module's records build their views on the host's widgets.
#include "DrawGraphicMainViewHost.h"
#include "DrawGraphicModule.h"

#define DRAWGRAPHIC_EXPORT __attribute__((visibility("default")))

extern "C" {

DRAWGRAPHIC_EXPORT QV_PLUGIN_MODULE* GetPlugin(void) {
    SetDrawGraphicMainViewFactory(CreateDrawGraphicMainView);
    return NewDrawGraphicModule();
}

DRAWGRAPHIC_EXPORT void DeletePlugin(QV_PLUGIN_MODULE* module) { DeleteDrawGraphicModule(module); }

}  // extern "C"
