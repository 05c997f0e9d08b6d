// The crank-slider of crank_slider.dyn, its moving parts read from STL files. Each
// part's file is drawn in its body's frame: the crank turns with theta about the shaft,
// the rod sits on the crank pin turned by rodangle, the slider follows the wrist pin.
module crank_slider {
    body frame {
        point { -1.6, 0, 0 }
        // the slider's guide (on screen below it: the reset camera looks with -y up) and the shaft
        block guide { xlength 3.2 ylength 0.08 zlength 0.6 point { 3.4, 0.29, 0 } color { 0.35, 0.35, 0.4 } }
        cylinder shaft { radius 0.1 length 0.6 color { 0.3, 0.3, 0.3 } }
        body crank {
            orient { cos(theta), -sin(theta), 0, sin(theta), cos(theta), 0, 0, 0, 1 }
            component arm { xof { file parts\crank.stl color { 0.85, 0.55, 0.1 } } }
        }
        body rod {
            point { pinx, piny, 0.12 }
            orient { cos(rodangle), -sin(rodangle), 0, sin(rodangle), cos(rodangle), 0, 0, 0, 1 }
            component link { xof { file parts\rod.stl color { 0.2, 0.5, 0.85 } } }
        }
        body slider {
            point { slider, 0, 0 }
            component block { xof { file parts\slider.stl color { 0.75, 0.15, 0.15 } } }
        }
    }
}
