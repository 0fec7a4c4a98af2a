/* A library loaded at run time with a block of thread-local storage of its own, which each thread gets
   from malloc the first time it asks for its slot. */
__attribute__((tls_model("global-dynamic"))) __thread void* quelmor_tls_probe_slots[2];

void** quelmor_tls_probe_slot(void) { return quelmor_tls_probe_slots; }
