import { Route, Routes } from 'react-router';
import { WelcomePage } from '../welcome/WelcomePage';

/** The one route table. Every path shows the welcome screen until pages arrive. */
export function AppRoutes() {
  return (
    <Routes>
      <Route path="*" element={<WelcomePage />} />
    </Routes>
  );
}
