#pragma once

#include <glib-object.h>

namespace qm::shell {

// A signal handler connected for the life of this object, for handlers whose
// data dies with it: disconnected when it ends, unless the instance has
// gone first.
class SignalConnection {
 public:
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data)
      : id_(g_signal_connect(instance, signal, handler, data)) {
    g_weak_ref_init(&instance_, instance);
  }
  ~SignalConnection() {
    if (GObject* alive = G_OBJECT(g_weak_ref_get(&instance_))) {
      g_signal_handler_disconnect(alive, id_);
      g_object_unref(alive);
    }
    g_weak_ref_clear(&instance_);
  }
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

 private:
  gulong id_;
  GWeakRef instance_;
};

}  // namespace qm::shell
