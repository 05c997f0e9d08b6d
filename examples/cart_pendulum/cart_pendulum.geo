// The cart pendulum of cart_pendulum.fmu: a rail with two bumpers, a cart that moves
// with cart.x, and a pendulum that swings with pendulum.phi about the cart's z axis. The
// FMU's names hold dots; expressions take them as they stand.
module cart_pendulum {
    body rail {
        block track { xlength 2 * rail.xMax + 0.4 ylength 0.04 zlength 0.2 point { 0, -0.12, 0 } color { 0.4, 0.4, 0.4 } }
        block leftBumper { xlength 0.05 ylength 0.2 zlength 0.2 point { -rail.xMax - 0.2, 0, 0 } color { 0.8, 0.6, 0.1 } }
        block rightBumper { xlength 0.05 ylength 0.2 zlength 0.2 point { rail.xMax + 0.2, 0, 0 } color { 0.8, 0.6, 0.1 } }
        body cart {
            point { cart.x, 0, 0 }
            block chassis { xlength 0.4 ylength 0.2 zlength 0.2 color { 0.2, 0.4, 0.8 } }
            body arm {
                orient { cos(pendulum.phi), -sin(pendulum.phi), 0, sin(pendulum.phi), cos(pendulum.phi), 0, 0, 0, 1 }
                cylinder rod { radius 0.015 length pendulum.l point { 0, -pendulum.l/2, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 } }
                sphere bob { radius 0.08 point { 0, -pendulum.l, 0 } color { 0.8, 0.1, 0.1 } }
            }
        }
    }
}
