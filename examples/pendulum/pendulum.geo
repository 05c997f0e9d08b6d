// The pendulum of pendulum.dyn: a pivot and an arm that turns with phi about the z axis.
// The rod and the bob hang along the arm's positive y axis, which is down on the screen
// at the animation view's reset camera (it looks along -z with screen up along -y).
// Drawn three and a half times its size, from a pivot near the top of the view, so that
// the swing fills the view at that camera; the sizes follow the parameter l.
module pendulum {
    body pivot {
        point { 0, -1.75*l, 0 }
        sphere hinge { radius 0.15 color { 0.3, 0.3, 0.3 } }
        body arm {
            orient { cos(phi), -sin(phi), 0, sin(phi), cos(phi), 0, 0, 0, 1 }
            showAxis 0.6
            // a cylinder's axis is its local z axis: turn it onto y
            cylinder rod { radius 0.06 length 3.5*l point { 0, 1.75*l, 0 } orient { 1, 0, 0, 0, 0, -1, 0, 1, 0 } }
            sphere bob { radius 0.3 point { 0, 3.5*l, 0 } color { 0.8, 0.1, 0.1 } }
        }
    }
}
