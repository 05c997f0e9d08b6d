module m (p) { block { xlength -p ylength .5 zlength 5. color { 1, 0, 0 } } }
