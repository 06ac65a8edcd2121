import { mount } from 'svelte';
import App from './App.svelte';
import './app.css';
import { applyTheme, storedTheme } from './lib/theme';

// Before the first component is drawn, so nothing shows in the wrong theme.
applyTheme(storedTheme());

const app = mount(App, { target: document.getElementById('app')! });

export default app;
