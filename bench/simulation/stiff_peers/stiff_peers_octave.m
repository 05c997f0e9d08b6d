% One run of an Octave ODE solver on a problem of the stiff test set; prints the output rows.
%   octave-cli -q stiff_peers_octave.m NAME SOLVER TOL
% The driver stiff_peers.py runs it and measures the error as for the SciPy runs.
1;
function d = rober(t, y)
  d = [-0.04*y(1) + 1e4*y(2)*y(3); 0.04*y(1) - 1e4*y(2)*y(3) - 3e7*y(2)^2; 3e7*y(2)^2];
end
function d = e5(t, y, scale)
  A = 7.89e-10; B = 1.1e7/scale; CM = 1.13e9/scale; C = 1130;
  d1 = -A*y(1) - B*y(1)*y(3); d2 = A*y(1) - CM*y(2)*y(3); d4 = B*y(1)*y(3) - C*y(4);
  d = [d1; d2; d2 - d4; d4];
end
function d = hires(t, y)
  d = zeros(8, 1);
  d(1) = -1.71*y(1) + 0.43*y(2) + 8.32*y(3) + 0.0007;
  d(2) = 1.71*y(1) - 8.75*y(2);
  d(3) = -10.03*y(3) + 0.43*y(4) + 0.035*y(5);
  d(4) = 8.32*y(2) + 1.71*y(3) - 1.12*y(4);
  d(5) = -1.745*y(5) + 0.43*y(6) + 0.43*y(7);
  d(6) = -280*y(6)*y(8) + 0.69*y(4) + 1.71*y(5) - 0.43*y(6) + 0.69*y(7);
  d(7) = 280*y(6)*y(8) - 1.81*y(7);
  d(8) = -d(7);
end
function d = orego(t, y)
  d = [77.27*(y(2) + y(1)*(1 - 8.375e-6*y(1) - y(2))); (y(3) - (1 + y(1))*y(2))/77.27; 0.161*(y(1) - y(3))];
end
function d = brusselator(t, y)
  n = numel(y)/2; c = 0.02*(n + 1)^2;
  u = y(1:2:end); v = y(2:2:end);
  ue = [1; u; 1]; ve = [3; v; 3];
  d = zeros(2*n, 1);
  d(1:2:end) = 1 + u.*u.*v - 4*u + c*(ue(1:end-2) - 2*u + ue(3:end));
  d(2:2:end) = 3*u - u.*u.*v + c*(ve(1:end-2) - 2*v + ve(3:end));
end
function d = lorenz(t, y)
  d = [10*(y(2) - y(1)); y(1)*(28 - y(3)) - y(2); y(1)*y(2) - 8/3*y(3)];
end
function d = kepler(t, y)
  r3 = (y(1)^2 + y(2)^2)^1.5;
  d = [y(3); y(4); -y(1)/r3; -y(2)/r3];
end

args = argv();
name = args{1}; solver = args{2}; tol = str2double(args{3});
setup = dlmread(['/tmp/stiff_peers_' name '.setup']);   % row 1: dt, end, absTol; row 2: y0
dt = setup(1, 1); tend = setup(1, 2); atol = setup(1, 3); y0 = setup(2, :)';
if atol <= 0, atol = tol; end
switch name
  case {'ROBER', 'ROBER1e5'}, f = @rober;
  case 'E5scaled', f = @(t, y) e5(t, y, 1e22);
  case 'E5', f = @(t, y) e5(t, y, 1);
  case 'HIRES', f = @hires;
  case 'OREGO', f = @orego;
  case 'Brusselator', f = @brusselator;
  case 'Lorenz', f = @lorenz;
  case 'Kepler', f = @kepler;
end
tspan = dt*(0:round(tend/dt));
opts = odeset('AbsTol', atol, 'RelTol', tol, 'MaxStep', dt);
solve = str2func(solver);
[T, Y] = solve(f, tspan, y0, opts);
printf('%d\n', numel(T));
printf([repmat('%.17g ', 1, numel(y0)) '\n'], Y');
