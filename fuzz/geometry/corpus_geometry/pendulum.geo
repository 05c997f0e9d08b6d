// A pendulum arm; the simulation declares the state arm.phi.
module pendulum {
  body arm (phi) {
    orient { cos(phi), -sin(phi), 0, sin(phi), cos(phi), 0, 0, 0, 1 }
    showAxis 0.2
    cylinder rod { radius 0.02 length 1.5 point { 0, -0.75, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 } }
    sphere bob { radius 0.1 point { 0, -1.5, 0 } color { 1, 0, 0 } }
  }
}
