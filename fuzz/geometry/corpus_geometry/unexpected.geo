module m { body b { sphere s1 { radius 1.5.2 } } }
