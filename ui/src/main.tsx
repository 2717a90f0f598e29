import { render } from 'preact';

import { api } from './api';
import { App } from './App';
import './style.css';

const root = document.getElementById('root');
if (root) render(<App api={api} />, root);
