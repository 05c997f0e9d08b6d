module robot {
  body top {
    body a (x) {
      point { 2*x, 0, 1 }
      component wheel { xof { file parts\wheel.x scale { 1, 2, 3 } } block { xlength x } }
      body c { showAxis 0.5 sphere { radius PI*x } }
    }
  }
  body b (q) { cylinder rod { radius 1e3 length q/0 } }
}
